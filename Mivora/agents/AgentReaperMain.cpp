// mivora-agent-reaper: the reaper of one agent run (AgentReaper), the
// program the app starts for the run; it starts the agent's program. A
// program of its own, with nothing but the C library, so that it is running
// a moment after the run starts.
#include "AgentReaper.h"

int main(int argc, char **argv)
{
    AgentReaper::reap(argc, argv);
}
