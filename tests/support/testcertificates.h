#pragma once
// A certificate authority and a server certificate for 127.0.0.1, made with the openssl command
// at test time, once per test program, in a temporary folder that lives until the program ends.

#include <QString>

struct TestCertificates {
    QString authorityFile;   // PEM of the authority; pass it to clients that should trust the server
    QString certificateFile; // PEM of the server certificate (127.0.0.1 and localhost)
    QString keyFile;         // PEM of the server's private key
};

// Made on first use; raises std::runtime_error when openssl is missing or fails.
const TestCertificates &testCertificates();
