#pragma once

#include "cloud/board/ObjectStoreBoardUploader.h"

// Upload credentials for the pictures a student puts on the class board: the service's picture
// credential path ("/common/getCommonCosCredential") with the board's directory type.
class JK_BoardPictureCredentials {
public:
    static constexpr int kFileDirType = 3;
    static ObjectStoreBoardUploader::CredentialSource source();
};
