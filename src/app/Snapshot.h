#pragma once

#include <QString>
#include <functional>

class QWidget;

// What a picture of one form needs from the program's entry.
struct SnapshotRequest
{
    // A form name of FORMLAR ("FMisafir"), a registered class ("TFFormList"),
    // or the phone window ("FMain" / "TFMain").
    QString form;
    QString outFile;
    QString userCode = QStringLiteral("S");
    QString password;
    // Builds the phone window the way the program's start does.
    std::function<QWidget*()> makePhoneWindow;
};

// Opens the form as the given user on the program folder's database, lets
// it load its data, writes a PNG of it and closes it. The shared data module
// must exist. Returns false with `error` set when the form cannot be opened
// (unknown name or class, refused right, a database error while opening) or
// the picture cannot be written.
bool TakeFormSnapshot(const SnapshotRequest& request, QString* error);
