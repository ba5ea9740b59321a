#pragma once

class TConnection;

// One movement's writes: begins a transaction that first takes the stock's write lock, so the
// range checks, the new movement id and the writes are consistent when several stations work
// at once. Rolls back unless commit() was called. Throws DbError when the lock cannot be had
// and when the connection may only read (a read-only SQLite file).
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
    TConnection *m_connection;
    bool m_open = false;
};
