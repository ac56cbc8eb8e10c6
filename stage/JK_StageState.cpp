/*
 * Linear lookups by id over the lists in JK_StageState, giving the first match or -1 / nullptr.
 */
#include "stage/JK_StageState.h"

#include "stage/JK_StudentCameraView.h"

int JK_StageState::memberIndex(const QString& id) const {
    if (id.isEmpty()) {
        return -1;
    }
    for (int i = 0; i < enterModelArray.size(); ++i) {
        if (enterModelArray.at(i).studentID() == id) {
            return i;
        }
    }
    return -1;
}

JK_StudentCameraView* JK_StageState::tileOf(const QString& id) const {
    // An unoccupied tile's member has an empty id, so without this test an empty id would find a
    // free seat.
    if (id.isEmpty()) {
        return nullptr;
    }
    for (JK_StudentCameraView* tile : StudentCameraArray) {
        if (tile->model().studentID() == id) {
            return tile;
        }
    }
    return nullptr;
}

std::shared_ptr<JKHomeCourseStudentListModel> JK_StageState::rosterEntry(const QString& id) const {
    if (id.isEmpty()) {
        return nullptr;
    }
    for (const auto& entry : studentListArray) {
        // The roster may hold null entries; they are skipped.
        if (entry && entry->studentID() == id) {
            return entry;
        }
    }
    return nullptr;
}
