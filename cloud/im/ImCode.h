#pragma once

// Result codes of the instant-messaging layer, handed to the failure callbacks together with an
// English description for the log. ImErrorTable holds the Chinese text shown to the user.
namespace ImCode {
enum : int {
    Ok = 0,

    // Raised in the client.
    ConnectFailed = 6010,    // the server could not be reached
    Timeout = 6012,          // no answer in time
    NotInitialised = 6013,   // initialise was not called
    NotLoggedIn = 6014,      // the operation needs a logged-in session
    Disconnected = 6015,     // logged in, but the connection is down and being retried
    AccountBusy = 6016,      // the session belongs to another account: log out first
    InvalidParameter = 6017, // an empty or malformed id or text
    InvalidPayload = 6018,   // a custom payload that is not JSON
    InvalidImage = 6019,     // no readable picture
    MessageTooLong = 6020,
    UploadFailed = 6021,
    FileTooLarge = 6022,
    MessageNotFound = 6023,
    Cancelled = 6024,     // ended by a logout or a newer login
    AuthFailed = 6025,    // user id and signature refused
    KickedOffline = 6026, // ended because the account logged in elsewhere

    // Answered by the server.
    ServerError = 10002,
    PermissionDenied = 10004,
    NotGroupMember = 10007,
    GroupNotFound = 10010,
    AlreadyGroupMember = 10013,
    NicknameConflict = 10014,
    PeerUnavailable = 10020, // no such account, or it is not online
};
} // namespace ImCode
