// Module files looked at before the system loader maps them. The loader maps each loadable
// segment straight from the file: a file cut inside one (an interrupted copy) maps all the same,
// and the first touch of the missing part ends the process with a bus error. So each module, and
// each library it needs from its own run path, is read here first with bounded reads, and a file
// whose headers reach past its end is refused by name. The same reading names every library the
// module needs that is nowhere to be found, where the loader's words name only the first.
#include "Platform/Kernel/ModuleFile.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kMaxDepth = 8;                    // libraries needed by libraries, one inside another
constexpr uint64_t kMaxDynamicBytes = 1 << 20;  // a dynamic section is a few hundred bytes
constexpr size_t kMaxNameBytes = 4096;

// The end of [offset, offset + bytes), saturating instead of wrapping.
uint64_t EndOf(uint64_t offset, uint64_t bytes) {
    return bytes > UINT64_MAX - offset ? UINT64_MAX : offset + bytes;
}

class cFile {
  public:
    explicit cFile(const fs::path& path) {
        // Not blocking: a named pipe in a library's place must not hold the open.
        mFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat info {};
        if (mFd >= 0 && ::fstat(mFd, &info) == 0 && S_ISREG(info.st_mode)) {
            mRegular = true;
            mSize = uint64_t(info.st_size);
        }
    }
    ~cFile() {
        if (mFd >= 0) ::close(mFd);
    }
    cFile(const cFile&) = delete;
    cFile& operator=(const cFile&) = delete;

    bool Opened() const { return mFd >= 0; }
    bool Regular() const { return mRegular; }
    uint64_t Size() const { return mSize; }
    // Exactly `bytes` at `offset`, all inside the file.
    bool Read(uint64_t offset, void* out, size_t bytes) const {
        if (EndOf(offset, bytes) > mSize) return false;
        auto* to = static_cast<char*>(out);
        while (bytes > 0) {
            const ssize_t got = ::pread(mFd, to, bytes, off_t(offset));
            if (got <= 0) return false;
            to += got;
            offset += uint64_t(got);
            bytes -= size_t(got);
        }
        return true;
    }

  private:
    int mFd = -1;
    bool mRegular = false;
    uint64_t mSize = 0;
};

struct sModule {
    std::string problem;  // why it cannot be mapped; empty when it can, as far as seen here
    std::vector<std::string> needed;
    std::vector<fs::path> runPath;  // "$ORIGIN" made the module's folder
};

// A whole path, with "." and ".." worked out and no separator at its end, so it reads as the
// player would write it.
fs::path Plain(const fs::path& path) {
    std::error_code error;
    fs::path whole = fs::absolute(path, error);
    if (error) whole = path;
    whole = whole.lexically_normal();
    if (!whole.has_filename() && whole.has_parent_path() && whole != whole.root_path())
        whole = whole.parent_path();
    return whole;
}

std::vector<fs::path> RunPath(const std::string& text, const fs::path& origin) {
    std::vector<fs::path> folders;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(':', start);
        if (end == std::string::npos) end = text.size();
        std::string folder = text.substr(start, end - start);
        for (const char* word : {"${ORIGIN}", "$ORIGIN"}) {
            for (size_t at = folder.find(word); at != std::string::npos; at = folder.find(word))
                folder.replace(at, std::string_view(word).size(), origin.string());
        }
        // Other tokens ($LIB, $PLATFORM) stand for the system's folders, not ours.
        if (!folder.empty() && folder.find('$') == std::string::npos)
            folders.push_back(Plain(folder));
        start = end + 1;
    }
    return folders;
}

// The file offset of a virtual address, through the loadable segment that holds it.
bool OffsetOf(const std::vector<Elf64_Phdr>& headers, uint64_t address, uint64_t* offset) {
    for (const Elf64_Phdr& h : headers) {
        if (h.p_type == PT_LOAD && address >= h.p_vaddr && address - h.p_vaddr < h.p_filesz) {
            *offset = h.p_offset + (address - h.p_vaddr);
            return true;
        }
    }
    return false;
}

std::string StringAt(const cFile& file, uint64_t table, uint64_t tableBytes, uint64_t at) {
    std::string text;
    if (at >= tableBytes) return text;
    const uint64_t room = std::min<uint64_t>(tableBytes - at, kMaxNameBytes);
    std::string buffer(size_t(room), '\0');
    const uint64_t start = EndOf(table, at);
    const uint64_t readable = start < file.Size() ? std::min(room, file.Size() - start) : 0;
    if (readable == 0 || !file.Read(start, buffer.data(), size_t(readable))) return text;
    buffer.resize(size_t(readable));
    const size_t end = buffer.find('\0');
    if (end == std::string::npos) return text;  // unterminated: no name
    return buffer.substr(0, end);
}

std::string Bytes(uint64_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

#if defined(__x86_64__)
constexpr uint16_t kThisMachineCode = EM_X86_64;
constexpr const char* kThisMachine = "x86-64";
#elif defined(__aarch64__)
constexpr uint16_t kThisMachineCode = EM_AARCH64;
constexpr const char* kThisMachine = "64-bit ARM";
#else
#error "the module check knows no name for this machine"
#endif

// The kind of machine an ELF file is built for, in words; kThisMachine for this one.
std::string MachineOf(const unsigned char (&ident)[EI_NIDENT], const cFile& file) {
    const bool wide = ident[EI_CLASS] == ELFCLASS64, little = ident[EI_DATA] == ELFDATA2LSB;
    unsigned char bytes[2] = {};
    if (!file.Read(EI_NIDENT + 2, bytes, sizeof bytes)) return "unknown";  // e_machine
    const uint16_t code =
        little ? uint16_t(bytes[0] | bytes[1] << 8) : uint16_t(bytes[0] << 8 | bytes[1]);
    if (wide && little && code == kThisMachineCode) return kThisMachine;
    const char* name = nullptr;
    switch (code) {
        case EM_386:
            name = "32-bit x86";
            break;
        case EM_X86_64:
            name = "x86-64";
            break;
        case EM_ARM:
            name = "32-bit ARM";
            break;
        case EM_AARCH64:
            name = "64-bit ARM";
            break;
        case EM_RISCV:
            name = "RISC-V";
            break;
        case EM_PPC:
            name = "32-bit PowerPC";
            break;
        case EM_PPC64:
            name = "64-bit PowerPC";
            break;
        case EM_MIPS:
            name = "MIPS";
            break;
        case EM_S390:
            name = "IBM Z";
            break;
        default:
            break;
    }
    std::string kind = name ? name : "machine code " + std::to_string(code);
    if (code == kThisMachineCode || !name) {
        // This machine's code in another form: a 32-bit or big-endian build.
        kind += std::string(", ") + (wide ? "64-bit" : "32-bit") + " " +
                (little ? "little-endian" : "big-endian");
    }
    return kind;
}

// What the file's headers say, checked against its size. Only this machine's own kind of
// module is read further.
sModule Inspect(const fs::path& path) {
    sModule module;
    cFile file(path);
    if (!file.Opened()) return module;  // the loader gives the reason
    if (!file.Regular()) {
        module.problem = "not a regular file";
        return module;
    }
    unsigned char ident[EI_NIDENT] = {};
    if (!file.Read(0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
        return module;  // no module at all: the loader's words say so
    // The system loader takes a module of another machine for a file not found.
    if (const std::string kind = MachineOf(ident, file); kind != kThisMachine) {
        module.problem = "built for another kind of machine (" + kind + "), not for this one (" +
                         kThisMachine + ")";
        return module;
    }
    Elf64_Ehdr header{};
    if (!file.Read(0, &header, sizeof header)) {
        module.problem = "cut short (" + Bytes(file.Size()) + ", less than its first header)";
        return module;
    }
    if (header.e_phentsize != sizeof(Elf64_Phdr)) return module;

    uint64_t needs = EndOf(header.e_phoff, uint64_t(header.e_phnum) * sizeof(Elf64_Phdr));
    if (header.e_shoff != 0)
        needs = std::max(
            needs, EndOf(header.e_shoff, uint64_t(header.e_shnum) * uint64_t(header.e_shentsize)));
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    const bool tableRead = needs <= file.Size() && file.Read(header.e_phoff, segments.data(),
                                                             segments.size() * sizeof(Elf64_Phdr));
    if (tableRead) {
        for (const Elf64_Phdr& s : segments) {
            if (s.p_type == PT_LOAD || s.p_type == PT_DYNAMIC)
                needs = std::max(needs, EndOf(s.p_offset, s.p_filesz));
        }
    }
    if (needs > file.Size() || !tableRead) {
        module.problem = "cut short (" + Bytes(file.Size()) + " of the " +
                         (needs == UINT64_MAX ? std::string("more") : std::to_string(needs)) +
                         " its headers describe)";
        return module;
    }

    // The names it needs and where it looks for them.
    std::vector<Elf64_Dyn> entries;
    for (const Elf64_Phdr& s : segments) {
        if (s.p_type != PT_DYNAMIC) continue;
        entries.resize(size_t(std::min(s.p_filesz, kMaxDynamicBytes) / sizeof(Elf64_Dyn)));
        if (!file.Read(s.p_offset, entries.data(), entries.size() * sizeof(Elf64_Dyn)))
            entries.clear();
        break;
    }
    uint64_t tableAddress = 0, tableBytes = 0;
    std::vector<uint64_t> neededAt;
    uint64_t runPathAt = UINT64_MAX, rPathAt = UINT64_MAX;
    for (const Elf64_Dyn& entry : entries) {
        if (entry.d_tag == DT_NULL) break;
        switch (entry.d_tag) {
            case DT_NEEDED:
                neededAt.push_back(entry.d_un.d_val);
                break;
            case DT_STRTAB:
                tableAddress = entry.d_un.d_ptr;
                break;
            case DT_STRSZ:
                tableBytes = entry.d_un.d_val;
                break;
            case DT_RUNPATH:
                runPathAt = entry.d_un.d_val;
                break;
            case DT_RPATH:
                rPathAt = entry.d_un.d_val;
                break;
            default:
                break;
        }
    }
    uint64_t table = 0;
    if (!OffsetOf(segments, tableAddress, &table)) return module;
    for (uint64_t at : neededAt) {
        std::string name = StringAt(file, table, tableBytes, at);
        if (!name.empty()) module.needed.push_back(std::move(name));
    }
    // A run path replaces the older form when both are there, as for the system loader.
    const uint64_t pathAt = runPathAt != UINT64_MAX ? runPathAt : rPathAt;
    if (pathAt != UINT64_MAX)
        module.runPath =
            RunPath(StringAt(file, table, tableBytes, pathAt), Plain(path).parent_path());
    return module;
}

bool LoadedAlready(const std::string& name) {
    struct sSearch {
        const std::string* name;
        bool found = false;
    } search{&name};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<sSearch*>(data);
            if (!info->dlpi_name || !*info->dlpi_name) return 0;
            if (fs::path(info->dlpi_name).filename() == *s->name) s->found = true;
            return s->found ? 1 : 0;
        },
        &search);
    return search.found;
}

// A library the system provides: already in the process, or in the library path or one of the
// system's own library folders.
bool SystemHas(const std::string& name) {
    if (LoadedAlready(name)) return true;
    std::vector<fs::path> folders;
    if (const char* list = std::getenv("LD_LIBRARY_PATH")) {
        for (const fs::path& folder : RunPath(list, {})) folders.push_back(folder);
    }
    for (const char* folder : {"/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib64",
                               "/usr/lib64", "/lib", "/usr/lib", "/usr/local/lib"}) {
        folders.emplace_back(folder);
    }
    std::error_code error;
    for (const fs::path& folder : folders) {
        if (fs::exists(folder / name, error)) return true;
    }
    return false;
}

std::string ListOf(const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

struct sWalk {
    std::set<fs::path> seen;
    std::string problem;
    std::vector<std::string> missing;  // each clause: "<names> is/are missing (looked for in ...)"
    std::vector<fs::path> files;       // the module and its run path's libraries, deepest first
};

}  // namespace

std::string kernel_module_link_problem(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return "";
    if (::stat(path.c_str(), &info) == 0) return "";
    if (errno == ELOOP) return "its name is a loop of symbolic links";
    std::error_code error;
    const fs::path target = fs::read_symlink(path, error);
    return "it is a symbolic link to " + (error ? std::string("a name") : target.string()) +
           ", which is not there";
}

namespace {

void Walk(const fs::path& file, int depth, sWalk* walk) {
    if (depth > kMaxDepth || !walk->problem.empty() || !walk->seen.insert(Plain(file)).second)
        return;
    const sModule module = Inspect(file);
    if (!module.problem.empty()) {
        walk->problem = Plain(file).string() + ": " + module.problem;
        return;
    }
    std::vector<std::string> missing;
    for (const std::string& name : module.needed) {
        fs::path found;
        std::error_code error;
        if (name.find('/') != std::string::npos) {
            if (fs::exists(name, error)) found = name;
        } else {
            for (const fs::path& folder : module.runPath) {
                if (fs::exists(folder / name, error)) {
                    found = folder / name;
                    break;
                }
                // The loader would pass it by as missing; the player learns what stands there.
                if (std::string why = kernel_module_link_problem(folder / name); !why.empty()) {
                    walk->problem = Plain(folder / name).string() + ": " + why;
                    return;
                }
            }
        }
        if (!found.empty()) {
            // One the process has mapped already was read whole then: the plug-ins that share
            // it do not read it again.
            if (LoadedAlready(found.filename().string())) continue;
            Walk(found, depth + 1, walk);
            if (!walk->problem.empty()) return;
        } else if (name.find('/') != std::string::npos || !SystemHas(name)) {
            missing.push_back(name);
        }
    }
    walk->files.push_back(Plain(file));
    if (missing.empty()) return;
    std::string clause = ListOf(missing) + (missing.size() == 1 ? " is" : " are") + " missing";
    std::vector<std::string> folders;
    for (const fs::path& folder : module.runPath) folders.push_back(folder.string());
    if (!folders.empty()) clause += " (looked for in " + ListOf(folders) + ")";
    walk->missing.push_back(clause);
}

}  // namespace

std::string kernel_module_file_problem(const fs::path& file, std::vector<fs::path>* files) {
    sWalk walk;
    Walk(file, 0, &walk);
    if (files) *files = walk.problem.empty() ? walk.files : std::vector<fs::path>{};
    return walk.problem;
}

namespace {

constexpr uint64_t kMixA = 0x9E3779B185EBCA87ull, kMixB = 0xC2B2AE3D27D4EB4Full;
constexpr size_t kSumPiece = 1 << 16;
constexpr uint64_t kMaxNoteBytes = 1 << 16;

uint64_t Mix(uint64_t sum, uint64_t word) {
    sum ^= word * kMixB;
    sum = (sum << 31 | sum >> 33) * kMixA;
    return sum;
}

// Eight bytes at a time, the last few zero-padded; the length goes in too, so zeros added at
// the end still change the sum.
uint64_t MixBytes(uint64_t sum, const unsigned char* bytes, size_t count) {
    size_t at = 0;
    for (; at + 8 <= count; at += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + at, 8);
        sum = Mix(sum, word);
    }
    if (at < count) {
        uint64_t word = 0;
        std::memcpy(&word, bytes + at, count - at);
        sum = Mix(sum, word);
    }
    return Mix(sum, count);
}

// The build id of the note segments, in hexadecimal; empty when there is none.
std::string BuildId(const cFile& file, const std::vector<Elf64_Phdr>& segments) {
    for (const Elf64_Phdr& s : segments) {
        if (s.p_type != PT_NOTE || s.p_filesz > kMaxNoteBytes) continue;
        std::vector<unsigned char> notes(size_t(s.p_filesz));
        if (!file.Read(s.p_offset, notes.data(), notes.size())) continue;
        size_t at = 0;
        while (at + sizeof(Elf64_Nhdr) <= notes.size()) {
            Elf64_Nhdr note;
            std::memcpy(&note, notes.data() + at, sizeof note);
            const size_t nameAt = at + sizeof note;
            const size_t descAt = nameAt + ((size_t(note.n_namesz) + 3) & ~size_t(3));
            const size_t next = descAt + ((size_t(note.n_descsz) + 3) & ~size_t(3));
            if (note.n_namesz > notes.size() || note.n_descsz > notes.size() || next > notes.size())
                break;
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
                std::memcmp(notes.data() + nameAt, "GNU", 4) == 0) {
                static const char kHex[] = "0123456789abcdef";
                std::string id;
                for (size_t i = 0; i < note.n_descsz; ++i) {
                    id += kHex[notes[descAt + i] >> 4];
                    id += kHex[notes[descAt + i] & 15];
                }
                return id;
            }
            at = next;
        }
    }
    return "";
}

// Sections the system loader reads to link a module, and which a packager's tools rewrite
// (a run path set, a library renamed), moving them into a new segment: left out of the body.
bool LinkingSection(const std::string& name) {
    static const char* const kLinking[] = {".interp",      ".dynamic",       ".dynstr",
                                           ".dynsym",      ".hash",          ".gnu.hash",
                                           ".gnu.version", ".gnu.version_r", ".gnu.version_d"};
    for (const char* each : kLinking)
        if (name == each) return true;
    return name.rfind(".note", 0) == 0;
}

constexpr uint16_t kMaxSections = 4096;
constexpr uint64_t kMaxSectionNamesBytes = 1 << 20;

// The sum of what the module runs: every section the loader maps that is not one of the
// linking sections (code, read-only data, relocations, initial data), by name and address.
// False when the section table cannot be read (a stripped-to-the-bone or spoiled file).
bool BodySum(const cFile& file, const Elf64_Ehdr& header, uint64_t* out) {
    if (header.e_shnum == 0 || header.e_shnum > kMaxSections ||
        header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum)
        return false;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!file.Read(header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr)))
        return false;
    const Elf64_Shdr& names = sections[header.e_shstrndx];
    if (names.sh_size > kMaxSectionNamesBytes) return false;
    std::vector<char> text(size_t(names.sh_size) + 1, '\0');
    if (!file.Read(names.sh_offset, text.data(), size_t(names.sh_size))) return false;
    std::vector<const Elf64_Shdr*> body;
    for (const Elf64_Shdr& s : sections) {
        if (!(s.sh_flags & SHF_ALLOC) || s.sh_type == SHT_NOBITS || s.sh_name >= names.sh_size ||
            LinkingSection(text.data() + s.sh_name))
            continue;
        body.push_back(&s);
    }
    // The table's own order may change when a tool rewrites it; the addresses do not.
    std::sort(body.begin(), body.end(),
              [](const Elf64_Shdr* a, const Elf64_Shdr* b) { return a->sh_addr < b->sh_addr; });
    uint64_t sum = 0;
    std::vector<unsigned char> piece(kSumPiece);
    for (const Elf64_Shdr* s : body) {
        const char* name = text.data() + s->sh_name;
        sum = MixBytes(sum, reinterpret_cast<const unsigned char*>(name), std::strlen(name));
        sum = Mix(sum, s->sh_addr);
        uint64_t at = s->sh_offset, left = s->sh_size;
        while (left > 0) {
            const size_t count = size_t(std::min<uint64_t>(left, piece.size()));
            if (!file.Read(at, piece.data(), count)) return false;
            sum = MixBytes(sum, piece.data(), count);
            at += count;
            left -= count;
        }
    }
    *out = sum;
    return true;
}

}  // namespace

uint64_t kernel_sum_bytes(std::string_view bytes) {
    return MixBytes(0, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

bool kernel_module_sum(const fs::path& path, sKernelModuleSum* out) {
    cFile file(path);
    Elf64_Ehdr header{};
    if (!file.Regular() || !file.Read(0, &header, sizeof header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_phentsize != sizeof(Elf64_Phdr)) {
        return false;
    }
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    if (!file.Read(header.e_phoff, segments.data(), segments.size() * sizeof(Elf64_Phdr)))
        return false;
    // Stripping a module rewrites where its section table lies, nothing the loader maps: those
    // fields are left out, so a stripped module is the same module.
    Elf64_Ehdr masked = header;
    masked.e_shoff = 0;
    masked.e_shentsize = masked.e_shnum = masked.e_shstrndx = 0;
    uint64_t sum = MixBytes(0, reinterpret_cast<const unsigned char*>(&masked), sizeof masked);
    std::vector<unsigned char> piece(kSumPiece);
    for (const Elf64_Phdr& s : segments) {
        if (s.p_type != PT_LOAD) continue;
        sum = Mix(sum, s.p_vaddr);
        uint64_t at = s.p_offset, left = s.p_filesz;
        if (at < sizeof header) {  // the header's own bytes went in masked
            const uint64_t skip = std::min<uint64_t>(sizeof header - at, left);
            at += skip;
            left -= skip;
        }
        while (left > 0) {
            const size_t count = size_t(std::min<uint64_t>(left, piece.size()));
            if (!file.Read(at, piece.data(), count)) return false;
            sum = MixBytes(sum, piece.data(), count);
            at += count;
            left -= count;
        }
    }
    if (out) {
        out->digest = sum;
        out->buildId = BuildId(file, segments);
        out->hasBody = BodySum(file, header, &out->body);
        if (!out->hasBody) out->body = 0;
    }
    return true;
}

std::string kernel_module_missing_libraries(const fs::path& file) {
    sWalk walk;
    Walk(file, 0, &walk);
    std::string text;
    for (const std::string& clause : walk.missing) text += (text.empty() ? "" : "; ") + clause;
    return text;
}
