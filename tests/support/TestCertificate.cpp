/*
 * Builds a P-256 key and a certificate signed with it through OpenSSL, then hands both to Qt as
 * PEM text held in memory. The constructor fills the certificate step by step and signs it last,
 * because the signature covers all fields set before it. Server() copies the two finished members
 * into a configuration and changes nothing.
 */
#include "tests/support/TestCertificate.h"

#include <gtest/gtest.h>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <utility>

namespace orma::test {
namespace {

// The PEM text that write puts into a memory BIO.
template <typename Write> QByteArray Pem(Write write) {
    const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    EXPECT_EQ(write(bio.get()), 1);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // The bytes still belong to the BIO, so the returned array copies them before bio is freed.
    return {data, static_cast<qsizetype>(size)};
}

} // namespace

TTestCertificate::TTestCertificate() {
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    const std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), &X509_free);
    X509_set_version(cert.get(), X509_VERSION_3);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // Issuer equals subject, which makes the certificate self-signed; the name must be complete by
    // now, since it is copied.
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The "hash" extension is computed from the subject certificate's public key, so the key has
    // to be set earlier.
    X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
    for (const auto& [nid, value] :
         {std::pair(NID_basic_constraints, "critical,CA:TRUE"), std::pair(NID_subject_key_identifier, "hash"),
          std::pair(NID_subject_alt_name, "IP:127.0.0.1")}) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        EXPECT_NE(extension, nullptr) << value;
        X509_add_ext(cert.get(), extension, -1);
        // X509_add_ext stores a copy, so this one is still ours to free.
        X509_EXTENSION_free(extension);
    }
    EXPECT_GT(X509_sign(cert.get(), key.get(), EVP_sha256()), 0);
    certificate = QSslCertificate(Pem([&](BIO* bio) { return PEM_write_bio_X509(bio, cert.get()); }));
    privateKey =
        QSslKey(Pem([&](BIO* bio) {
                    return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
                }),
                QSsl::Ec);
}

QSslConfiguration TTestCertificate::Server() const {
    QSslConfiguration server = QSslConfiguration::defaultConfiguration();
    server.setLocalCertificate(certificate);
    server.setPrivateKey(privateKey);
    server.setPeerVerifyMode(QSslSocket::VerifyNone);
    return server;
}

} // namespace orma::test
