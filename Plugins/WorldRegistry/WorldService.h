#pragma once
// The registry's service object, which the host makes at load time and hands out, and the
// module's plug-in object that makes it.
#include "Include/cIWorldService.h"

class cISimHost;
class cWorld;

inline constexpr uint32_t kWorldSizeM = 1048576;
inline constexpr uint32_t kWorldCellsPerSide = 128;

class cWorldService : public cIWorldService {
  public:
    explicit cWorldService(cISimHost* host);
    ~cWorldService() override;
    cWorldService(const cWorldService&) = delete;
    cWorldService& operator=(const cWorldService&) = delete;

    int32_t QueryInterface(const GUID& id, void** out) override;
    bool PrepareOccupant(cIOccupant* occupant) override;
    bool Reserved8(int32_t) override { return true; }
    cIWorld* GetWorld() override;
    cIOccupantFactory* FindOccupantFactory(int32_t reserved, const char* name) override;

  private:
    cISimHost* mHost;
    cWorld* mWorld;
};

class cWorldFactory : public cIWorldFactory {
  public:
    explicit cWorldFactory(cISimHost* host);
    ~cWorldFactory() override;
    int32_t QueryInterface(const GUID& id, void** out) override;
    bool Create(cIWorldService** out) override;

  private:
    cISimHost* mHost;
};
