// SoundPlayer under the same protocol as bench_sound_bare: for each line read from stdin, plays
// the clip of DIR it names (a number from 1; 1 if it names none), cutting the one still playing.
//   bench_sound_player DIR
#include "soundfileplayer.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    SoundFilePlayer player(QString::fromLocal8Bit(argv[1]) + QStringLiteral("/%1.wav"));
    player.start();
    std::printf("ready\n");
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        const int clip = std::atoi(line);
        player.play(clip > 0 ? clip : 1);
    }
    return 0;
}
