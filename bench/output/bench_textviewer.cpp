// The text viewer showing ROWS lines of a list, against
// QPlainTextEdit::setPlainText of the same text (best of five).
//
//   bench_textviewer [rows]        (default 100000)

#include "TFCikti.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <cstdio>

int main(int argc, char** argv)
{
    // The offscreen platform lets the widgets be built without a display. A platform already set
    // in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rows = args.size() >= 2 ? args[1].toInt() : 100000;
    QStringList lines;
    lines.reserve(rows);
    for (int i = 0; i < rows; ++i)
        lines << QStringLiteral(" %1 Misafir Adı Soyadı %2      1.234,50   12.03.2026")
                     .arg(i, 7)
                     .arg(i % 977, 4);
    // Both figures start very high, so the first round replaces them; after that each keeps the
    // fastest of the five rounds.
    double viewer = 1e18, plain = 1e18;
    for (int round = 0; round < 5; ++round) {
        {
            TFCikti v;
            QElapsedTimer t;
            t.start();
            v.setLines(lines);
            viewer = qMin(viewer, double(t.nsecsElapsed()) / 1e6);
        }
        {
            QPlainTextEdit e;
            QElapsedTimer t;
            t.start();
            // The join happens inside the timed span, so the QPlainTextEdit figure includes
            // building the single string from the list.
            e.setPlainText(lines.join(QLatin1Char('\n')));
            plain = qMin(plain, double(t.nsecsElapsed()) / 1e6);
        }
    }
    std::printf("lines: %d\nviewer: %.1f ms\nQPlainTextEdit::setPlainText: %.1f ms\nratio x%.2f\n",
                rows, viewer, plain, viewer / plain);
    return 0;
}
