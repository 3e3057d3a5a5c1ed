#pragma once
#include <vector>

// Lines with secrets and what the log writes of them; the game's log and the server's log are
// held to the same table.
struct RedactCase {
    const char* in;
    const char* out;
};

inline const std::vector<RedactCase>& redactCases() {
    static const std::vector<RedactCase> cases = {
        {"GET /users/a/gameData.json?auth=eyJhbGciOi.x.y&print=silent",
         "GET /users/a/gameData.json?auth=***&print=silent"},
        {R"(body {"email":"a@b.c","password":"hunter2","returnSecureToken":true})",
         R"(body {"email":"a@b.c","password":"***","returnSecureToken":true})"},
        {R"({"idToken": "abc", "refreshToken":"def"})",
         R"({"idToken": "***", "refreshToken":"***"})"},
        {R"({"oldPassword":"a1","newPassword":"b2"})",
         R"({"oldPassword":"***","newPassword":"***"})"},
        {R"({"requestType":"PASSWORD_RESET","oobCode":"Zx9"})",
         R"({"requestType":"PASSWORD_RESET","oobCode":"***"})"},
        {"POST /reset?oobCode=Zx9&secret=s3&mode=x", "POST /reset?oobCode=***&secret=***&mode=x"},
        {R"({"secret":"s3"})", R"({"secret":"***"})"},
        {"SAVE   -   FIREBASE GAME DATA SUCCSESFUL", "SAVE   -   FIREBASE GAME DATA SUCCSESFUL"},
    };
    return cases;
}
