#pragma once

#include <QObject>
#include <QString>

class TConnection;
class TDataSet;
class TCommand;
class TReport;
struct ConnectionSettings;

// The data module: the one shared connection with the shared short look-up datasets, the
// command for statements without rows, and the report component. Created first of all objects.
class TDataMod : public QObject
{
    Q_OBJECT

public:
    explicit TDataMod(QObject *parent = nullptr);
    ~TDataMod() override;

    TConnection *MainConnection;
    TDataSet *query;
    TDataSet *queryTmp;
    TCommand *CommandTmp;
    // The report component; the printing layer creates it on the data module and offers it
    // the data module's report datasets (see printing/report.h, attachReports).
    TReport *AgencyReports = nullptr;

    // Shows a connection's provider errors in the error window (through the handler the
    // window layer installs; see app/errorreport.h).
    void ADOErrorMessage(TConnection *ADOC);
};

extern TDataMod *DataMod;
extern TConnection *MainCon;

// Opens MainConnection from "Config.ini" [Last] "Dbname" (default "Ravindo2010"), cur.server
// and "Database.ini". False on failure; the provider errors are then shown through
// ADOErrorMessage, never the password.
bool openConnection();

// The settings openConnection uses, read from the program folder's files.
ConnectionSettings connectionSettingsFromFiles(const QString &apppath);
