#pragma once

#include <QString>

// Default addresses of the exchange's call-centre service. The server is an
// installation setting (Database.Ini, section "Santral", key "Sunucu").
QString DefaultCallCentreServer();
QString DefaultLoginUrl();
QString DefaultLogoffUrl();
QString DefaultStateUrl();
