#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// "Translate by Google": a word or phrase sent to the translation web
// service from one language of LANGCODE into another. A failed request
// shows the source text in "Translation" but gives no translation to store.
class TFCevir : public QWidget
{
    Q_OBJECT

public:
    explicit TFCevir(QWidget* parent = nullptr);

    QLineEdit* edtFrom = nullptr;
    QLineEdit* edtTo = nullptr;
    QComboBox* cbFrom = nullptr;
    QComboBox* cbTo = nullptr;
    QPushButton* btnTranslate = nullptr;
    QPushButton* btnClose = nullptr;
    QProgressBar* PB = nullptr;
    QLabel* PGoogle = nullptr;

    // Chooses the languages by code (any case); a code the list lacks is
    // added under its own name.
    void setLanguages(const QString& fromCode, const QString& toCode);
    // "Translate ->". Raises KjxError when a language is not chosen.
    void Translate();
    // The service's translation of the last request; empty when it failed.
    QString translation() const { return m_translation; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void readLanguages();
    static void selectCode(QComboBox* box, const QString& code);
    static QString codeOf(const QComboBox* box);
    QString m_translation;
};
