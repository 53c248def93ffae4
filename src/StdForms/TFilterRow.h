#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLineEdit;
class QTableView;
class TDDSetModel;

// The filter row under the list grid's header: one editor per column, kept
// over its section. Enter applies what was typed.
class TFilterRow : public QWidget
{
public:
    TFilterRow(QTableView* view, QWidget* parent);

    // Rebuilds the editors for the model's columns, keeping typed texts.
    void rebuild(TDDSetModel* model, const QHash<QString, QString>& texts,
                 const std::function<void()>& apply);
    QHash<QString, QString> texts() const;
    QLineEdit* editFor(const QString& field) const;
    // Lays the editors over their sections.
    void place();

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    // Enter in any editor applies the whole row (also when nothing was
    // typed since the last time, so that a cleared row clears the filter).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView* m_view;
    TDDSetModel* m_model = nullptr;
    QList<QLineEdit*> m_edits;
    QStringList m_names;
    std::function<void()> m_apply;
};
