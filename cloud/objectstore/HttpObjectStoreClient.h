#pragma once

#include "cloud/objectstore/ObjectStoreClient.h"

// Uploads over HTTP(S) with a signed PUT {endpoint}/{bucket}/{key}:
//   X-Credential: <secret id>, X-Security-Token: <session token>, X-Date: <UTC seconds>,
//   X-Content-Sha256: <hex>, Authorization: HMAC-SHA256 <signature>
// Credentials already expired are refused here without a request. Plain http only to loopback. A
// redirect is not followed: the upload fails (-1011).
class HttpObjectStoreClient : public ObjectStoreClient {
public:
    void upload(const ObjectStoreTarget& target, const ObjectStoreCredentials& credentials,
                Finished finished) override;

    static constexpr int kTimeoutMs = 60000;
    static constexpr qint64 kMaxFileBytes = 50LL * 1024 * 1024;
};
