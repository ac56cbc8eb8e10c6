#pragma once

#include <QMetaType>
#include <QString>

// An error below the service's reply envelope (network, TLS, object store), keyed by the
// URL-loading error codes.
class NSError {
public:
    NSError() = default;
    NSError(int code, const QString& domain = QStringLiteral("NSURLErrorDomain"),
            const QString& detail = QString())
        : m_code(code), m_domain(domain), m_detail(detail) {}

    int code() const { return m_code; }
    QString domain() const { return m_domain; }
    // A technical description for the log; never shown to the user.
    QString detail() const { return m_detail; }

    // The Chinese text for this error's code ("没有数据" for a code not in the table).
    QString errorMessage() const { return errorMessage(m_code); }
    static QString errorMessage(int code);

private:
    int m_code = 0;
    QString m_domain;
    QString m_detail;
};

Q_DECLARE_METATYPE(NSError)
