/*
 * Builds the Persian name order as a QCollator and makes the same order available to SQLite as a
 * named collation. SQLite calls compareNames for each comparison and freeCollator once it no
 * longer needs the collator. Registration applies to one connection, so it must be repeated for
 * every new one, after opening it and before a statement uses the name.
 */
#include "data/collation.h"

#include <QLocale>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

QCollator nameCollator()
{
    QCollator collator{QLocale(QLocale::Persian, QLocale::Iran)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

namespace {

// The lengths are in bytes and the texts need not end in a zero, so both are passed to fromUtf8.
int compareNames(void *collator, int length1, const void *text1, int length2, const void *text2)
{
    return static_cast<const QCollator *>(collator)->compare(
        QString::fromUtf8(static_cast<const char *>(text1), length1),
        QString::fromUtf8(static_cast<const char *>(text2), length2));
}

void freeCollator(void *collator)
{
    delete static_cast<QCollator *>(collator);
}

} // namespace

bool registerNameCollation(const QSqlDatabase &db, QString *error)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The type name is checked first because the cast below is unchecked. A missing driver gives
    // an invalid variant and ends here too; error must not be null.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        *error = u"The connection is not an SQLite connection; no collation was registered."_s;
        return false;
    }
    sqlite3 *sqlite = *static_cast<sqlite3 *const *>(handle.constData());
    if (!sqlite) {
        *error = u"The SQLite connection is not open; no collation was registered."_s;
        return false;
    }
    // The connection owns its copy of the collator and frees it when it closes.
    auto *collator = new QCollator(nameCollator());
    const int rc = sqlite3_create_collation_v2(
        sqlite, QString::fromUtf16(kSqliteNameCollation).toUtf8().constData(), SQLITE_UTF8,
        collator, &compareNames, &freeCollator);
    if (rc != SQLITE_OK) {
        // On failure SQLite does not call the destructor.
        delete collator;
        *error = u"SQLite refused the collation %1: %2"_s.arg(
            QString::fromUtf16(kSqliteNameCollation), QString::fromUtf8(sqlite3_errstr(rc)));
        return false;
    }
    return true;
}
