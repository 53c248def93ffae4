#pragma once

#include "Rights.h"

#include <QString>
#include <QStringList>
#include <optional>

// The bulk changes of the rights editors on USERD. Each one writes a
// single audit entry naming the operation and the rows it added, since
// its statements do not pass through the dataset that audits row by row.

// Who "Kullanıcıları Ekle" / "Grupları Ekle" adds.
enum class RightsHolders
{
    Users,
    Groups
};

// Every user (group) without a row for `caption` gets one with all nine
// rights. Rows of the caption are found with the Turkish fold, so a row
// spelt with other letter cases counts. Gives the number of rows added.
int AddHoldersForForm(const QString& caption, RightsHolders holders);

// The rights of a new caption row of "Tüm Modülleri Ekle" for a group of
// `level`: by the level when "Yetkilendirme" / "Hakların Sil haric hepsi
// TRUE gelsin" is "1", otherwise nothing (the rights stay unset).
std::optional<ActionRights> ModuleRowRights(int level);

// "Tüm Modülleri Ekle": for each caption, the caption's row and its
// " Menu" row (all rights) are each added when the group has no such row
// under the fold. A row whose form name would not fit USERD.FORM is
// skipped rather than cut to a name that means another form. Gives the
// number of rows added.
int AddAllModules(const QString& groupCode, int level, const QStringList& captions);

// The widest form name USERD.FORM holds.
constexpr int kFormNameWidth = 50;

// The store list's condition for a comma-framed branch list (",A,B,"):
// the stores of those branches, each code quoted; " 1=1 " for none.
QString StoreFilter(const QString& branchCodes);
