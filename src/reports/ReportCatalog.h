#pragma once

#include <QString>
#include <QStringList>

// The banded designs a data form offers for printing, kept as plain files
// in a folder of their own (RPRTSR/<form>/), and what the operator does to
// them: copy, rename, delete into the folder's SIL/ bin. Names become file
// names, so every name given here is checked as ReportDesignPath checks
// one: a name that would leave the folder is refused.

// Raises KjxError ("\"name\": rapor adı ...") for an empty name, ".", "..",
// separators, ":", ";" or control characters.
void CheckDesignFileName(const QString& name);
// The same refusal, for a name that is plain but leads out through a link.
[[noreturn]] void RefuseDesignFileName(const QString& name);

// The catalog folder of a data form, absolute, ending with "/", created
// when missing: RPRTSR/<form>/ for Turkish, RPRTSR_<language>/<form>/
// after a login in another language. A language's folder starts as a copy
// of the Turkish designs, as the report folder's language copies do.
QString ReportCatalogFolder(const QString& formName);

// The design files of a catalog folder (no sub-folders), by name.
QStringList ReportCatalogFiles(const QString& folder);

// Copies `name` to "name Kopya N" with the smallest free N from 1; gives
// the new name.
QString CopyCatalogReport(const QString& folder, const QString& name);
// Moves `name` into folder/SIL/ as "name Sil-N" with the smallest free N
// from 1; gives the path it now has. A missing file raises KjxError.
QString DeleteCatalogReport(const QString& folder, const QString& name);
// Renames `name` in its folder; the new name must be a free, plain file
// name (KjxError otherwise).
void RenameCatalogReport(const QString& folder, const QString& name, const QString& newName);

// The code that allows uploading a design to the FTP site (settings
// "ftp params" / "upload code"), kept only as a salted PBKDF2 digest. A
// clear value found there is replaced by its digest on first use.
bool ReportUploadCodeSet();
// The typed code matches the stored one; the digests are compared in time
// that does not depend on where they differ. False when no code is set.
bool ReportUploadCodeMatches(const QString& typed);
// Stores the digest of a new code (an empty code removes it).
void StoreReportUploadCode(const QString& code);
