/*
 * Makes a certificate authority and a server certificate signed by it by running the openssl
 * command three times in one temporary folder: a self-signed authority, then a server key with a
 * signing request, then that request signed by the authority with the server extensions. The
 * folder and the resulting paths are function-local statics in testCertificates, so the work is
 * done on the first call and later calls return the same files. Any failing step raises
 * std::runtime_error; because a static whose initialiser throws stays uninitialised, the next call
 * tries again.
 */
#include "support/testcertificates.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

// CA:TRUE and keyCertSign let this certificate sign the server's; subjectKeyIdentifier gives the
// server's authorityKeyIdentifier a key id to refer to.
const char authorityConfig[] = R"([req]
distinguished_name = name
x509_extensions = authority
prompt = no
[name]
CN = Zentrova Test Authority
[authority]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
)";

const char serverConfig[] = R"([req]
distinguished_name = name
prompt = no
[name]
CN = 127.0.0.1
[server]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1, DNS:localhost
authorityKeyIdentifier = keyid
)";

// Throws when the file cannot be opened or is written only in part.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        throw std::runtime_error("could not write " + path.toStdString());
}

// Output and error share one channel so that the exception carries all of openssl's complaint. A
// run that fails to start, takes over 60 seconds, ends by a signal or exits non-zero counts as
// failed. Relative names in arguments resolve against folder.
void runOpenssl(const QString &program, const QString &folder, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        throw std::runtime_error("openssl " + arguments.join(u' ').toStdString() + " failed: "
                                 + process.readAll().toStdString());
    }
}

// The three runs must keep this order: the signing step reads the authority's key and certificate
// and the server's request made before it. ecKey makes each key a P-256 key stored unencrypted
// (-nodes).
TestCertificates makeCertificates(const QString &folder)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        throw std::runtime_error("the openssl command is needed to make test certificates");

    writeFile(folder + QStringLiteral("/authority.cnf"), authorityConfig);
    writeFile(folder + QStringLiteral("/server.cnf"), serverConfig);
    const QStringList ecKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    runOpenssl(openssl, folder, QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey
                                    + QStringList{QStringLiteral("-config"), QStringLiteral("authority.cnf"),
                                                  QStringLiteral("-keyout"), QStringLiteral("authority.key"),
                                                  QStringLiteral("-out"), QStringLiteral("authority.pem"),
                                                  QStringLiteral("-days"), QStringLiteral("2")});
    runOpenssl(openssl, folder, QStringList{QStringLiteral("req")} + ecKey
                                    + QStringList{QStringLiteral("-config"), QStringLiteral("server.cnf"),
                                                  QStringLiteral("-keyout"), QStringLiteral("server.key"),
                                                  QStringLiteral("-out"), QStringLiteral("server.csr")});
    // Signs the request with the authority's key, with serial number 2 and two days' validity.
    runOpenssl(openssl, folder, {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                                 QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("authority.pem"),
                                 QStringLiteral("-CAkey"), QStringLiteral("authority.key"),
                                 QStringLiteral("-set_serial"), QStringLiteral("2"), QStringLiteral("-days"),
                                 QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("server.cnf"),
                                 QStringLiteral("-extensions"), QStringLiteral("server"), QStringLiteral("-out"),
                                 QStringLiteral("server.pem")});
    // In the struct's order: authority, server certificate, server key.
    return {folder + QStringLiteral("/authority.pem"), folder + QStringLiteral("/server.pem"),
            folder + QStringLiteral("/server.key")};
}

} // namespace

const TestCertificates &testCertificates()
{
    // Static so that the folder, and the files in it, last until the program ends.
    static QTemporaryDir folder;
    static const TestCertificates certificates = [] {
        if (!folder.isValid())
            throw std::runtime_error("no temporary folder for test certificates");
        return makeCertificates(folder.path());
    }();
    return certificates;
}
