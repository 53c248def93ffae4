#pragma once

#include "TFStdAdo.h"

class QPushButton;
class QTabWidget;
class TDBImage;
class TDBMemo;

// "Manual": the topics users read for guidance, one row of MANUAL each, in
// index order; a topic's text and its picture sit on their own pages of the
// record page.
class TFManual : public TFStdAdo
{
    Q_OBJECT

public:
    explicit TFManual(QWidget* parent = nullptr);

    TDBImage* pictureBox() const { return m_picture; }
    // "Hafızadan Al": the clipboard's picture into RESIM. With no picture
    // on the clipboard nothing changes and the user is told.
    void pastePicture();

protected:
    QList<DesignColumn> designedColumns() const override;

private:
    void buildTopicPage();

    QTabWidget* m_topicPages = nullptr;
    TDBMemo* m_text = nullptr;
    TDBImage* m_picture = nullptr;
    QPushButton* m_paste = nullptr;
};
