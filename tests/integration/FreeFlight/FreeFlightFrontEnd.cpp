// The free flight's front end: the default map, the player flying alone.
#include "tests/integration/FreeFlight/FlightFrontEnd.h"

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* folder) {
    return standin_get_plugin<cStandInFrontEndFactory<cFlightFrontEnd>>("FrontEnd", host, folder);
}
