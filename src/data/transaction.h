#pragma once

class TConnection;

// One movement's writes: begins a transaction that first takes the stock's write lock, so the
// range checks, the new movement id and the writes are consistent when several stations work
// at once. Rolls back unless commit() was called. Throws DbError when the lock cannot be had
// (after waiting as the connection's lock-wait handler allows) and when the connection may
// only read (a read-only SQLite file).
class WriteTransaction
{
public:
    explicit WriteTransaction(TConnection *connection);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;

    void commit(); // throws DbError
    void rollback();

private:
    void start();
    void setOpen(bool open);
    // Begins and takes the lock, waiting at most waitMs for it (0: as long as the connection's
    // time-out); false when another station still holds it after that short wait.
    bool begin(int waitMs);

    TConnection *m_connection;
    bool m_open = false;
};
