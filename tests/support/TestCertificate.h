#pragma once
// A self-signed certificate for 127.0.0.1, made in the process for this run (no tool, no file), which
// no CA store knows: for endpoints on loopback that speak TLS.
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

namespace orma::test {

class TTestCertificate {
public:
    TTestCertificate();

    // The configuration of an endpoint that presents the certificate.
    [[nodiscard]] QSslConfiguration Server() const;

    QSslCertificate certificate;
    QSslKey privateKey;
};

} // namespace orma::test
