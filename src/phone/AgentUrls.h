#pragma once

#include <QString>

// Default addresses of the exchange's call-centre service. The server is an
// installation setting (Database.Ini, section "Santral", key "Sunucu"); a
// fresh installation names the simulated service "sim" there.
QString DefaultCallCentreServer();
QString DefaultLoginUrl();
QString DefaultLogoffUrl();
QString DefaultStateUrl();
