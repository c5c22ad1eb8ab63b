#pragma once
// The ground plug-in's fixture: the shared occupant world with the ground factory over the
// type files of the folder "Ground".
#include <initializer_list>
#include <memory>

#include "Plugins/UnitVehicle/GroundFactory.h"
#include "Plugins/UnitVehicle/GroundOccupant.h"
#include "tests/Plugins/UnitVehicle/WorldFixture.h"

// A ground type of the side and words.
inline cOccWriter Gun(const char* side, std::initializer_list<const char*> words) {
    cOccWriter lines;
    lines.Type(side);
    for (const char* w : words) lines.Type(w);
    lines.Whole("HIT POINTS TO FAILURE: ", 50);
    return lines;
}

class GroundTest : public OccupantWorldTest {
  protected:
    ~GroundTest() override {
        host.player = nullptr;
        for (cIOccupant* o : made) o->Release();
        made.clear();
        factory.reset();
    }
    void WriteType(const std::string& name, const cOccWriter& lines) {
        OccupantWorldTest::WriteType("Ground", name, lines);
    }
    cGroundFactory* Factory() {
        if (!factory)
            factory = std::make_unique<cGroundFactory>(&host, (mTemp.Path() / "Ground").c_str());
        return factory.get();
    }
    template <class T = cGroundOccupant>
    T* Make(const char* type, uint32_t netId, sVector at = {0, 0, 0}) {
        cIOccupant* occupant = nullptr;
        if (!Factory()->Create(&occupant, type) || !occupant) return nullptr;
        return Place<T>(occupant, netId, at);
    }

    std::unique_ptr<cGroundFactory> factory;
};
