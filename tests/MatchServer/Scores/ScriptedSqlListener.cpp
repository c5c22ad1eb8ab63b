/*
 * Plays the SQL listener on a background thread, one connection and one request at a time. Run
 * reads a three-byte head and the body, notes the request, takes the next scripted step and sends
 * its bytes or closes. The test's thread adds steps and reads the notes meanwhile, so mLock guards
 * the script and both lists.
 */
#include "ScriptedSqlListener.h"

#include "ScoreWire/SqlWire.h"

sScriptedReply ReplyWith(const std::string& answer) {
    sScriptedReply reply;
    reply.bytes = *EncodeSqlReply(answer);
    return reply;
}

cScriptedSqlListener::cScriptedSqlListener() {
    mListener.Listen("127.0.0.1", 0);
    // Started last, after the listen call, because Run uses the listener and the other members at
    // once.
    mThread = std::thread([this] { Run(); });
}

cScriptedSqlListener::~cScriptedSqlListener() {
    // Run looks at the flag between connections and between pieces, so the join can last through a
    // wait or pause already under way.
    mStop = true;
    mThread.join();
}

void cScriptedSqlListener::Script(sScriptedReply reply) {
    std::lock_guard<std::mutex> hold(mLock);
    mScript.push_back(std::move(reply));
}

std::vector<std::string> cScriptedSqlListener::Statements() {
    std::lock_guard<std::mutex> hold(mLock);
    return mStatements;
}

std::vector<std::string> cScriptedSqlListener::Services() {
    std::lock_guard<std::mutex> hold(mLock);
    return mServices;
}

void cScriptedSqlListener::Run() {
    while (!mStop) {
        cTcpStream peer = mListener.Accept(50);
        if (!peer.IsOpen()) continue;
        uint8_t head[3];
        if (!peer.ReadExact(head, 3, 2000)) continue;
        // The body length comes low byte first: 05 01 gives 0x0105, 261 bytes.
        std::vector<uint8_t> body(size_t(head[1] | head[2] << 8));
        if (!peer.ReadExact(body.data(), body.size(), 2000)) continue;
        sScriptedReply reply;
        reply.closeAfterRequest = true;
        {
            // Noted before the reply goes out, so a client that has its answer can already find
            // its statement in the list.
            std::lock_guard<std::mutex> hold(mLock);
            if (auto request = DecodeSqlRequestBody(body.data(), body.size())) {
                mStatements.emplace_back(request->data);
                mServices.emplace_back(request->service);
            }
            if (!mScript.empty()) {
                reply = std::move(mScript.front());
                mScript.pop_front();
            }
        }
        if (reply.closeAfterRequest) continue;
        size_t chunk = reply.chunk ? reply.chunk : reply.bytes.size();
        for (size_t at = 0; at < reply.bytes.size() && !mStop; at += chunk) {
            if (reply.pauseMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(reply.pauseMs));
            size_t n = std::min(chunk, reply.bytes.size() - at);
            if (!peer.SendAll(reply.bytes.data() + at, n, 2000)) break;
        }
    }
}
