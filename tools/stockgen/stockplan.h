#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// How large a generated stock is and what it holds besides the blank tickets.
struct StockSize
{
    qint64 tickets = 10000; // ticket rows (Ticketdb) at the end
    int movements = 1000;   // movement rows (Tickserialdb) at the end; deleted ones come on top
    int agencies = 200;
    int holders = 20;
    int kinds = 50;
    int otherAgencyTickets = 0; // Ticketagdb rows, about a third of them at entered serials
    int eticketAllocations = 0; // Etickserialdb rows
    qint64 eticketNumbers = 0;  // Eticketdb rows, shared out over the allocations
    quint32 seed = 1;
};

// Why a size cannot be generated for this company; empty when it can.
QString stockSizeProblem(const StockSize &size, const QString &companycode);

// The codes of the generated parties, numbered from 0: "A0001", "H0001", "K0001".
QString agencyCode(int index);
QString holderCode(int index);
QString kindCode(int index);
// The holder whose blank tickets a kind is, and the first serial of the kind's stock; serials
// below it are kept free of the stock (other agencies' tickets live there), serials above the
// kind's highest ticket are free.
int holderOfKind(int kind, int holders);
qint64 firstSerialOfKind(int kind);

// One movement as the operations window's user recorded it, or the delete of one.
struct PlannedMovement
{
    bool remove = false; // the delete of the movement artid, recorded earlier
    qint32 artid = 0;
    int artkind = 0;
    QString tkind;
    QString holder;   // Tickercode
    QString custcode; // the counter-party stored with the movement
    qint64 first = 0;
    qint64 last = 0;
    QString date;
    QString refer;
    friend bool operator==(const PlannedMovement &, const PlannedMovement &) = default;
};

// Consecutive serials of one kind in the same state, as the movements left them.
struct PlannedTickets
{
    QString tkind;
    QString holder;
    QString custcode;
    qint64 first = 0;
    qint64 last = 0;
    qint32 serialid = 0;
    int act = 0; // 0: never set, a ticket that was only entered
    bool voided = false;
    friend bool operator==(const PlannedTickets &, const PlannedTickets &) = default;
};

struct PlannedParty
{
    QString code;
    QString name;
    int custkind = 0;
    QString kindname;
};

struct PlannedUser
{
    qint32 userid = 0;
    QString name;
    int tick[4] = {}; // "Tick" rights by position: add, edit, delete, open
    int netconf[4] = {};
};

// A ticket of the company's kinds registered for another agency (Ticketagdb).
struct PlannedAgencyTicket
{
    QString tkind;
    QString holder;
    QString custcode;
    qint64 ticknum = 0;
    int waysold = 0;
};

// A sale of the host (selw), always of a sold Ticketagdb ticket.
struct PlannedSale
{
    qint64 ticknum = 0;
    QString tkind;
    QString seldate;
    QString selercode;
    QString name;
    QString kind;
    QString alcode;
    QString flnum;
    QString fldate;
    QString sourcecode;
    QString destcode;
    qint32 userid = 0;
};

// An allocation of e-ticket voucher numbers; the first `used` numbers are sold (seldb).
struct PlannedAllocation
{
    QString date;
    QString custcode; // an agency code, or a user id as text
    bool customer = true;
    qint32 first = 0;
    qint32 last = 0;
    int used = 0;
};

// Everything a generated installation holds, worked out in memory before anything is written.
struct StockPlan
{
    QString companycode;
    QString companyname;
    QList<PlannedParty> parties;
    QList<PlannedUser> users;
    QList<PlannedMovement> history;   // every save and delete in the order they were made
    QList<PlannedMovement> movements; // the movements left at the end, by artid
    QList<PlannedTickets> tickets;    // by kind and serial
    QList<PlannedAgencyTicket> agencyTickets;
    QList<PlannedSale> sales;
    QList<PlannedAllocation> allocations;
};

// Plays the movements of an agency's stock through the movement rules: entries of up to 500
// tickets from the kind's holder, sendings of stock to agencies, returns, deliveries back to the
// holder, and deletes of movements that are still the last of all their tickets (an entry now
// and then, entered again later). The same size and seed give the same plan. The size must be
// sound (stockSizeProblem); throws std::invalid_argument otherwise.
StockPlan planStock(const StockSize &size, const QString &companycode);
