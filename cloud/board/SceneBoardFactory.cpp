/*
 * Passes its client and uploader to each new board; the client is held weakly, so after its
 * destruction a new board gets null and reports CreateFailed.
 */
#include "cloud/board/SceneBoardFactory.h"

#include "cloud/board/SceneBoard.h"
#include "cloud/im/ImClient.h"

SceneBoardFactory::SceneBoardFactory(ImClient* client, std::shared_ptr<BoardPictureUploader> uploader)
    : m_client(client), m_uploader(std::move(uploader)) {
}

std::unique_ptr<BoardController> SceneBoardFactory::createBoard(const BoardAuth& auth, quint32 roomId,
                                                                const BoardInit& init) {
    return std::make_unique<SceneBoard>(m_client.data(), m_uploader, auth, roomId, init);
}
