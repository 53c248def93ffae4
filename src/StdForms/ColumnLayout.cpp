/*
 * Saves and restores how a user arranged a grid's columns. Capture reads the header in shown order
 * into a ViewLayout, Write stores that as an ini section, and Read parses it back. Apply moves,
 * sizes, hides and renames the model's columns to match, and FilePath picks the per-user or shared
 * file that holds the sections. Columns are matched by the field name the model reports under
 * FieldNameRole, not by position.
 */
#include "ColumnLayout.h"

#include "IniFile.h"
#include "LoginState.h"
#include "ProgramFolder.h"
#include "SettingsStore.h"
#include "TDDSet.h"
#include "TDDSetModel.h"
#include "TField.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>

namespace {

const QString kOrderKey = QStringLiteral("Kolonlar");
const QString kGroupKey = QStringLiteral("Gruplama");

QString fieldOf(const QAbstractItemModel* model, int column)
{
    return model->headerData(column, Qt::Horizontal, TDDSetModel::FieldNameRole).toString();
}

// The last part of the login's user folder: the same name the user's
// export folder has.
QString userFolderName()
{
    // An empty or "." folder gives no name, so FilePath uses the shared file.
    const QString folder = QDir::cleanPath(Login().userFolder);
    return folder.isEmpty() || folder == QLatin1String(".") ? QString()
                                                            : QFileInfo(folder).fileName();
}

} // namespace

namespace ColumnLayout {

QString FilePath(const QString& formName)
{
    // Only the exact text "1" turns per-user files on.
    const bool perUser = ReadSetting(QStringLiteral("Formlar"),
                                     QStringLiteral("Kolon Dizaynlari Kullaniciya Gore Degissin"),
                                     QStringLiteral("1")) == QLatin1String("1");
    const QString user = userFolderName();
    // Paths are joined by plain concatenation, and the user part gets its own trailing slash.
    QString folder = ProgramFolder::folder(QStringLiteral("Tnm"));
    if (perUser && !user.isEmpty()) {
        folder += user + QLatin1Char('/');
        QDir().mkpath(folder);
    }
    // A form named X gives "X2.tnm".
    return folder + formName + QStringLiteral("2.tnm");
}

ViewLayout Capture(const QTableView* view)
{
    ViewLayout out;
    const QAbstractItemModel* model = view->model();
    if (!model)
        return out;
    const QHeaderView* header = view->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        // The loop walks shown positions and maps each one to its model column; columns with no
        // field name are left out.
        const int column = header->logicalIndex(visual);
        const QString field = fieldOf(model, column);
        if (field.isEmpty())
            continue;
        out.columns.append({field, header->sectionSize(column), header->isSectionHidden(column),
                            model->headerData(column, Qt::Horizontal).toString()});
    }
    return out;
}

void Apply(QTableView* view, const ViewLayout& layout)
{
    auto* model = qobject_cast<TDDSetModel*>(view->model());
    if (!model || layout.isEmpty())
        return;
    QHeaderView* header = view->horizontalHeader();
    int place = 0;
    for (const ColumnState& c : layout.columns) {
        // Each named column is moved to the next position in turn. For the layout [B, A] on a grid
        // A, B, C: B goes to 0, giving B, A, C, and A then stays at 1.
        const int column = model->columnOf(c.field);
        if (column < 0)
            continue;
        header->moveSection(header->visualIndex(column), place++);
        // A width of 0, from a missing or unreadable entry, keeps the current width.
        if (c.width > 0)
            header->resizeSection(column, c.width);
        header->setSectionHidden(column, c.hidden);
        TField* f = model->fieldAt(column);
        if (f && !c.caption.isEmpty() && c.caption != f->displayLabel()) {
            // The caption is stored as the field's display label, and the header is then told that
            // the section changed.
            f->setDisplayLabel(c.caption);
            emit model->headerDataChanged(Qt::Horizontal, column, column);
        }
    }
}

ViewLayout Read(const IniFile& ini, const QString& section)
{
    ViewLayout out;
    const QString order = ini.value(section, kOrderKey);
    for (const QString& name : order.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString field = name.trimmed();
        const QString entry = ini.value(section, field);
        ColumnState c;
        c.field = field;
        // The caption is everything after the second comma: "120,1,Net, gross" gives width 120,
        // hidden, and the caption "Net, gross". A missing key gives width 0, shown, and no
        // caption.
        c.width = entry.section(QLatin1Char(','), 0, 0).toInt();
        c.hidden = entry.section(QLatin1Char(','), 1, 1).trimmed() == QLatin1String("1");
        c.caption = entry.section(QLatin1Char(','), 2);
        out.columns.append(c);
    }
    out.groupField = ini.value(section, kGroupKey).trimmed();
    return out;
}

bool Write(IniFile& ini, const QString& section, const ViewLayout& layout, QString* error)
{
    QStringList order;
    QList<std::pair<QString, QString>> keys;
    for (const ColumnState& c : layout.columns) {
        order << c.field;
        keys.append({c.field, QString::number(c.width) +
                                  (c.hidden ? QStringLiteral(",1,") : QStringLiteral(",0,")) +
                                  c.caption});
    }
    // The keys go in file order: Kolonlar, then one per column, then Gruplama.
    keys.prepend({kOrderKey, order.join(QLatin1Char(','))});
    keys.append({kGroupKey, layout.groupField});
    return ini.replaceSection(section, keys, error);
}

} // namespace ColumnLayout
