#pragma once
// The database stand-in in one include: connections, commands, transactions, static record
// sets and database file copies over SQLite.
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/Value.h"
