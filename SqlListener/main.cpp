// SqlListener: the SQL listener service MatchServer keeps its pilots' careers through.
//
//   SqlListener [--data FOLDER] [--postgres CONNECTION] [--bind ADDRESS] [--port PORT]
//
// SQLite by default: the file "pilots.sqlite" in FOLDER (the working folder when not given),
// made with its table on the first start. With --postgres the table lives on a PostgreSQL
// server reached through the libpq connection string (keep its password in a password file,
// not in the string). Listens on 127.0.0.1, port 6660, unless told otherwise.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Platform/Signals.h"
#include "SqlListener/ListenerService.h"

namespace {

std::atomic<bool> gStop{false};

void RequestStop() {
    gStop.store(true);
}

int Usage() {
    std::fprintf(stderr,
                 "usage: SqlListener [--data FOLDER] [--postgres CONNECTION] [--bind ADDRESS] "
                 "[--port PORT]\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dataFolder = ".";
    std::string postgres;
    sListenerOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (i + 1 >= argc) return Usage();
        std::string value = argv[++i];
        if (word == "--data") {
            dataFolder = value;
        } else if (word == "--postgres") {
            postgres = value;
        } else if (word == "--bind") {
            options.bindAddress = value;
        } else if (word == "--port") {
            char* end = nullptr;
            long port = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || port < 0 || port > 65535) return Usage();
            options.port = uint16_t(port);
        } else {
            return Usage();
        }
    }

    std::unique_ptr<cScoreDatabase> database;
    std::string where;
    if (!postgres.empty()) {
        database = MakePostgresDatabase(postgres);
        where = "postgresql";
    } else {
        std::error_code ec;
        std::filesystem::create_directories(dataFolder, ec);
        std::filesystem::path file = std::filesystem::path(dataFolder) / "pilots.sqlite";
        database = MakeSqliteDatabase(file.string());
        where = "sqlite " + file.string();
    }
    std::string error;
    if (!database->Open(&error)) {
        std::fprintf(stderr, "SqlListener: cannot open the database (%s): %s\n", where.c_str(),
                     error.c_str());
        return 2;
    }
    cSqlListenerService service(std::move(database), options);
    if (!service.Start(&error)) {
        std::fprintf(stderr, "SqlListener: %s\n", error.c_str());
        return 3;
    }
    if (!signals_quit_install(RequestStop)) {
        std::fprintf(stderr, "SqlListener: cannot take quit requests\n");
        return 4;
    }
    std::printf("SqlListener: listening on %s:%u (%s)\n", options.bindAddress.c_str(),
                unsigned(service.Port()), where.c_str());
    std::fflush(stdout);
    service.Run(gStop);
    signals_quit_remove_leaving();
    std::printf("SqlListener: stopped\n");
    return 0;
}
