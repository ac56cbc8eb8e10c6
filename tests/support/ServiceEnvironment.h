#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// Points the client at a service for the life of the object, then puts the environment back: the
// API base ($DOLMESK_API_BASE), the messaging host ($DOLMESK_PROSODY_HOST) and the port of the
// messaging server's file sharing ($DOLMESK_PROSODY_HTTP_PORT). An empty value unsets the variable
// (the built-in value counts); none leaves it as it is.
class ServiceEnvironment {
public:
    explicit ServiceEnvironment(const std::optional<QString>& apiBase,
                                const std::optional<QString>& messagingHost = std::nullopt,
                                const std::optional<QString>& filesPort = std::nullopt);
    ~ServiceEnvironment();
    ServiceEnvironment(const ServiceEnvironment&) = delete;
    ServiceEnvironment& operator=(const ServiceEnvironment&) = delete;

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    void set(const char* name, const std::optional<QString>& value);
    QList<Saved> m_saved;
};
