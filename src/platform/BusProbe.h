#pragma once

#include <QString>

// Whether a message bus answers at all, found out within a time limit before the D-Bus library
// is let near it: a bus that accepts the connection and then says nothing would otherwise hold
// the library's connection thread, and every later D-Bus user of the process, for good.
struct BusProbe {
    enum Outcome {
        Answers,     // authenticated and answered the first call, or said something
        Unreachable, // no bus listens at any of the addresses
        Silent,      // a bus took the connection and did not answer in time
    };
    Outcome outcome = Unreachable;
    // The one address that answered (or the first one this probe cannot try, which the D-Bus
    // library is left to try); empty otherwise.
    QString address;
    // What went wrong, for the debug channel.
    QString detail;
};

// Tries the entries of a D-Bus address list ("unix:path=...;unix:abstract=...") in order, as the
// D-Bus library would, each for at most timeoutMs.
BusProbe probeBus(const QString& addresses, int timeoutMs);

// The system bus's address: DBUS_SYSTEM_BUS_ADDRESS, or the well-known socket.
QString systemBusAddress();
