#pragma once

#include <QString>
#include <optional>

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
