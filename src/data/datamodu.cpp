/*
 * Builds the one connection with two datasets and a command bound to it, and publishes module and
 * connection through two globals for as long as the module lives.
 */
#include "data/datamodu.h"

#include "base/errorreport.h"
#include "data/connection.h"
#include "data/dataset.h"

using namespace Qt::StringLiterals;

TDataMod *DataMod = nullptr;
TConnection *MainCon = nullptr;

TDataMod::TDataMod(QObject *parent)
    : QObject(parent), MainConnection(new TConnection(u"MainConnection"_s, this)),
      query(new TDataSet(MainConnection, this)), queryTmp(new TDataSet(MainConnection, this)),
      CommandTmp(new TCommand(MainConnection, this))
{
    setObjectName(u"DataMod"_s);
    MainConnection->setObjectName(u"MainConnection"_s);
    query->setObjectName(u"query"_s);
    queryTmp->setObjectName(u"queryTmp"_s);
    CommandTmp->setObjectName(u"CommandTmp"_s);
    DataMod = this;
    MainCon = MainConnection;
}

TDataMod::~TDataMod()
{
    // The datasets go before the connection they read from.
    delete queryTmp;
    delete query;
    delete CommandTmp;
    // Only the module the globals point to clears them; destroying another one leaves them as they
    // are.
    if (DataMod == this) {
        DataMod = nullptr;
        MainCon = nullptr;
    }
}

void TDataMod::ADOErrorMessage(TConnection *ADOC)
{
    // A null connection is reported with an empty error list.
    reportDatabaseError(ADOC ? ADOC->errors() : QStringList{});
}
