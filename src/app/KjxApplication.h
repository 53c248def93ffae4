#pragma once

#include <QApplication>

// The application object. An error a handler does not catch ends that
// handler and is shown in the default exception box; the program goes on.
class KjxApplication : public QApplication
{
    Q_OBJECT

public:
    KjxApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
