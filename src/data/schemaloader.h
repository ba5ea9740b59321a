#pragma once

class TConnection;

// Creates every table this system uses on the connection's backend (the statements of
// schema/<backend>.sql), and loads the demo data set (schema/demo.sql). Throws DbError.
void createSchema(TConnection *connection);
void loadDemoData(TConnection *connection);
