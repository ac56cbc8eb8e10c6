// The API client's reader of replies: the envelope of a reply's body, and its data read into every
// reply model (as an object and as a list of them).
#include "FuzzInput.h"
#include "classroom/JK_ImControlModel.h"
#include "core/ApiEnvelope.h"
#include "core/AreaModel.h"
#include "core/GHUploadImageModel.h"
#include "core/GHUserMesssageModel.h"
#include "core/JKHomeCourseStudentListModel.h"
#include "core/JK_LiveModel.h"
#include "home/GHMyChildernMessageModel.h"
#include "home/JKUpdateModel.h"
#include "platform/JsonMapper.h"
#include "schedule/JKClassInfoModel.h"
#include "schedule/JKSubjectClassModel.h"
#include "schedule/JK_ClassSummaryModel.h"
#include "schedule/JK_MyClassModel.h"
#include "schedule/JK_TestResultModel.h"
#include "signin/GHLoginModel.h"
#include "stage/JK_EnterLiveRoomStudentModel.h"

namespace {

// Two folds over the comma operator: for models A and B the order is A, B as objects, then A, B as
// lists. The results are discarded; only the reading itself is exercised, whatever JSON type the
// data has.
template <class... Models> void readAll(const QJsonValue& data) {
    (JsonMapper::modelWithDictionary<Models>(data), ...);
    (JsonMapper::modelArrayWithArray<Models>(data), ...);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput::ensureApplication(false);
    const ApiEnvelope envelope = ApiEnvelope::read(FuzzInput::bytes(data, size));
    // Called just to run its code; the result does not decide what follows, so the data of a
    // failed reply is read into the models too.
    envelope.failureCode();
    // A model is covered only if it is named here, so a new reply model has to be added to this
    // list.
    readAll<AreaModel, GHLoginModel, GHLoginStudentListsModel, GHMyChildernMessageModel,
            GHMyChildernMessageClassInfoVOListModel, GHUploadImageModel, GHUploadImageCredentialsModel,
            GHUserMesssageModel, JKClassInfoModel, JKHomeCourseStudentListModel, JKSubjectClassModel,
            JKSubjectClassClassTimetableVoListModel, JKUpdateModel, JK_ClassSummaryModel, JK_MyClassModel,
            JK_TestResultModel, JK_EnterLiveRoomStudentModel, JK_LiveModel, JK_ImControlModel>(envelope.data);
    // Zero tells libFuzzer that the input may be kept in the corpus.
    return 0;
}
