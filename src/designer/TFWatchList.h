#pragma once

#include <QWidget>

class QTreeWidget;

namespace kjx::script {
class ScriptEngine;
}

// The watch list "ScripterStudio - Watch List": expressions and their
// values at the last stop. Values are read without calls, so a watch such
// as "tDBG.Post" shows an error instead of posting at every stop.
class TFWatchList : public QWidget
{
    Q_OBJECT
public:
    explicit TFWatchList(QWidget* parent = nullptr);
    void addWatch(const QString& expression);
    void removeWatch(int row);
    QStringList expressions() const;
    // The value column of a row ("3: integer", or the evaluation's error).
    QString valueText(int row) const;
    void refresh(kjx::script::ScriptEngine* engine);
    QTreeWidget* list() const { return m_list; }

signals:
    void changed();

private:
    QTreeWidget* m_list;
};
