#pragma once

#include <QString>
#include <optional>

class TDDSet;

// The per-form access checks. Each takes the rights code of the login state
// (the group's code for a user in a group) and a form caption.
bool CanListForm(const QString& rightsCode, const QString& caption);
bool CanRefreshForm(const QString& rightsCode, const QString& caption);
bool CanSelectForm(const QString& rightsCode, const QString& caption);

// The nine rights of one USERD row.
struct ActionRights
{
    bool list = false;   // LISTE
    bool add = false;    // EKLE
    bool edit = false;   // YENILE
    bool remove = false; // SIL
    bool select = false; // SEC
    bool copy = false;   // COGALT
    bool print = false;  // YAZDIR
    bool report = false; // RAPOR
    bool detail = false; // DETAY
};

// The form's row of rights, or nothing when it has none (the level decides).
std::optional<ActionRights> ReadActionRights(const QString& rightsCode, const QString& caption);
// The same for the rights on the form's main-menu items (caption + " MENU").
std::optional<ActionRights> ReadMenuRights(const QString& rightsCode, const QString& caption);

// The rights a form's actions get: its USERD row, or without one the level
// thresholds (add, select, copy, print, list, detail above 1, edit above 2,
// delete above 3).
ActionRights EffectiveActionRights(const std::optional<ActionRights>& row, int level);
// Whether main-menu item `index` (from 0) of a form is enabled: items 0 to 8
// follow LISTE, EKLE, YENILE, SIL, SEC, COGALT, YAZDIR, RAPOR, DETAY, every
// later item RAPOR; without a menu row every item needs a level above 1.
bool MenuItemEnabled(const std::optional<ActionRights>& menuRow, int index, int level);
// Panel 0 while a form applies its rights: "User : G    Form : X  ve  X Menu ".
void ShowRightsStatus(const QString& rightsCode, const QString& caption);

// The caption as the rights rows are compared with it: ASCII letters
// upper-cased, Turkish letters replaced by their plain Latin letters.
QString FoldCaption(const QString& caption);
// The database-side fold of USERD.FORM (the same expression on every engine;
// the dialects give UPPER the Turkish rules of the server's collation).
QString FormFoldExpression();
// "<fold of FORM> = '<folded caption>'": the condition that finds the rows
// of one caption. The literal is upper-cased as well, so the match does not
// depend on the collation's case rules (SQLite and PostgreSQL compare case
// sensitively; a Turkish collation keeps i and I apart).
QString FormMatchCondition(const QString& caption);

// The deletion hook of the shared user dataset: asks, then deletes the
// user's or group's rights rows before the USER row goes. "No" raises
// "İşlem iptal Edildi".
void DeleteUser(TDDSet& users);
// The shared user dataset (table USER): new rows get level 7, deleting a
// row takes its rights with it. Lives as long as the shared data module.
TDDSet* SharedUserDataSet();

// The statement PickBranches runs for the allowed branches (empty: all).
QString BranchPickStatement(const QString& allowedBranches);
// The ticked codes as a comma-framed text; the code of an item is its text
// up to the first blank.
QString CodeOfItem(const QString& itemText);
bool CodeListHolds(const QString& codes, const QString& code);
