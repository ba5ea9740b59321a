#pragma once

#include "stockplan.h"

#include <functional>

class TConnection;

// Raised whenever the same size and seed would give another stock, the schema's indexes
// included, so that stocks kept by their size (the benchmarks' cache) are built again.
constexpr int stockGeneratorVersion = 2;

// Writes a planned installation into empty tables (schema/<backend>.sql, createSchema), set-based
// and in batches, never through the movement recorder; SQLite and PostgreSQL (SQL Server is
// refused). Each throws DbError, refuses tables that already hold rows, and writes nothing when
// it fails.
//
// The host's tables: paramdb (application version "12.4.4"), custdb (the company, the agencies,
// the holders, the kinds), userdb and userrolsdb (user 1 holds every right), Ticketagdb, and the
// sales of its sold tickets in selw and seldb.
void writeHostTables(TConnection *connection, const StockPlan &plan);
// The stock: Tickserialdb, Ticketdb (use marks copied from Ticketagdb as an entry copies them),
// Etickserialdb, Eticketdb and the used voucher numbers in seldb.
void writeStockTables(TConnection *connection, const StockPlan &plan);

// Plans the stock (planStock) and writes both in one transaction; on PostgreSQL the tables are
// analysed afterwards, as the server's autovacuum would. A size that cannot be generated throws
// DbError with the reason. `report`, when given, is told the name of each step as it begins,
// and an empty name at the end.
void generateStock(TConnection *connection, const StockSize &size, const QString &companycode,
                   const std::function<void(const QString &step)> &report = {});
