// The host's command-line words and the networker's token list.
#include "SimHost/CommandWords.h"
#include "Platform/NoCase.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

bool checkpoint_flag = false;

namespace {

// Upper-case letters a to z; '+' and '/' become '-'.
std::string normalise(const char* text) {
    std::string token(text);
    for (char& c : token) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        else if (c == '+' || c == '/')
            c = '-';
    }
    return token;
}

bool takes_value(const std::string& token) {
    return token == "-NETA" || token == "-NETP" || token == "-NETG" || token == "-NETPASS" ||
           token == "-NETPASSFILE";
}

}  // namespace

int cCommandWords::OnCommandWord(const char* word) {
    if (mNextIsValue) {
        // A value belongs to the token before it: it is neither a host word nor re-cased.
        mNextIsValue = false;
        if (mTokens.size() < kMaxTokens) mTokens.emplace_back(word);
        return 1;
    }

    if (nocase_starts(word, "CHECKPOINTON")) checkpoint_flag = true;

    std::string token;
    if (nocase_starts(word, "NETWORK")) {
        mNetworkerName.assign(word, std::min(std::strlen(word), kNetworkerNameChars));
        token = normalise(word);
    } else if (nocase_equal(word, "+SERVER")) {
        mServer = true;
        token = normalise(word);
    } else if (nocase_starts(word, "NAME:")) {
        mPlayerName = word + 5;
        mHasPlayerName = true;
        token = "NAME:" + mPlayerName;
    } else {
        token = normalise(word);
    }

    mNextIsValue = takes_value(token);
    if (mTokens.size() < kMaxTokens) mTokens.push_back(std::move(token));
    return 1;
}

int cCommandWords::OnCommandOption(const char* text) {
    // Still taken and ignored, but not in silence: a mistyped option would look like one that
    // did nothing. Each is named once, cut to a readable length.
    constexpr size_t kShownChars = 40;
    const std::string option = text ? text : "";
    if (mUnknownSaid.insert(option).second) {
        std::fprintf(stderr, "Unknown option -%.*s%s: ignored\n",
                     int(std::min(option.size(), kShownChars)), option.c_str(),
                     option.size() > kShownChars ? "..." : "");
    }
    return 1;
}

const char* cCommandWords::PlayerName() const {
    return mHasPlayerName ? mPlayerName.c_str() : nullptr;
}
