#pragma once

class TCommand;

// The temporary tables of the prints, on the command's connection (the data module's
// CommandTmp): #Tickserialdb holds the movements of one receipt, #Ticketdb the two-per-line
// ticket list of the compact remaining print.

// Creates #Tickserialdb, or empties it when an interrupted print left it behind. Never throws:
// a print that then finds no table fails at its first insert.
void createTempTickserialdb(TCommand &command);
// Drops #Tickserialdb; an error (no such table) is ignored.
void deleteTempTickserialdb(TCommand &command);

// Creates #Ticketdb, or empties it when it is still there, so the caller starts from an empty
// table either way. A failure of the emptying is thrown on (DbError).
void createTickbackdb(TCommand &command);
// Drops #Ticketdb; an error is ignored.
void deleteTickbackdb(TCommand &command);
