# The sample's server list: one server on this machine. The ports come from the environment,
# where tools/demo puts the ports the sample server listens on; without them the fixed defaults
# below are used (start the sample server with these ports to play without tools/demo).
#   TORVA2_SAMPLE_AUTH_PORT, TORVA2_SAMPLE_GAME_PORT, TORVA2_SAMPLE_MARK_PORT
import os

ADDRESS = '127.0.0.1'
DEFAULT_PORTS = {'auth': 11002, 'game': 13000, 'mark': 13001}


def ReadPort(name):
    # A port that is not a number from 1 to 65535 falls back to its default, with one line
    # for the log (returned as the second value, None when the port was fine).
    variable = 'TORVA2_SAMPLE_%s_PORT' % name.upper()
    text = os.environ.get(variable, '')
    if not text:
        return DEFAULT_PORTS[name], None
    try:
        port = int(text)
    except ValueError:
        port = 0
    if port < 1 or port > 65535:
        return DEFAULT_PORTS[name], '%s is not a port (%r); using %d' % (variable, text, DEFAULT_PORTS[name])
    return port, None


def ReadServer():
    # Returns ({'address', 'auth', 'game', 'mark', 'named'}, [log lines]); 'named' tells whether
    # the environment named any port.
    server = {'address': ADDRESS}
    server['named'] = any(os.environ.get('TORVA2_SAMPLE_%s_PORT' % name.upper()) for name in DEFAULT_PORTS)
    problems = []
    for name in ('auth', 'game', 'mark'):
        server[name], problem = ReadPort(name)
        if problem:
            problems.append(problem)
    return server, problems
