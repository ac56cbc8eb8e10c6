#pragma once

#include "cloud/board/BoardFactory.h"

#include <QPointer>
#include <memory>

class BoardPictureUploader;
class ImClient;

// Makes SceneBoards that synchronise through the given messaging client and share pictures through
// the given uploader.
class SceneBoardFactory : public BoardFactory {
public:
    SceneBoardFactory(ImClient* client, std::shared_ptr<BoardPictureUploader> uploader);
    std::unique_ptr<BoardController> createBoard(const BoardAuth& auth, quint32 roomId,
                                                 const BoardInit& init) override;

private:
    QPointer<ImClient> m_client;
    std::shared_ptr<BoardPictureUploader> m_uploader;
};
