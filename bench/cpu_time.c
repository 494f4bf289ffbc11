/* The processor time of a command, for the benchmark scripts: cpu_time FILE COUNT COMMAND...
 * runs COMMAND COUNT times, one after the other, each with the standard input, output and error
 * it was given, and writes to FILE the user and system time they took together, in seconds, and
 * the largest peak resident size of any of them, in KiB. Processor time rather than the clock's:
 * it counts only the program's own work, which a busy machine slows far less than it delays it.
 * Exits with the status of the first run that did not exit with 0 or 1 (1 says an entry was not
 * identified), 125 for its own failures, else with the last run's status. */
#define _DEFAULT_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

static double seconds(struct timeval t) { return (double)t.tv_sec + (double)t.tv_usec / 1e6; }

int main(int argc, char **argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: cpu_time FILE COUNT COMMAND...\n");
        return 125;
    }
    const long count = strtol(argv[2], NULL, 10);
    double total = 0;
    long peak = 0;
    int last = 0;
    for (long i = 0; i < count; ++i) {
        const pid_t child = fork();
        if (child < 0) {
            perror("cpu_time: fork");
            return 125;
        }
        if (child == 0) {
            execvp(argv[3], argv + 3);
            perror("cpu_time: exec");
            _exit(125);
        }
        int status = 0;
        struct rusage usage;
        if (wait4(child, &status, 0, &usage) < 0) {
            perror("cpu_time: wait");
            return 125;
        }
        total += seconds(usage.ru_utime) + seconds(usage.ru_stime);
        if (usage.ru_maxrss > peak) peak = usage.ru_maxrss;
        last = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (last > 1) return last;
    }
    FILE *out = fopen(argv[1], "w");
    if (out == NULL || fprintf(out, "%.6f %ld\n", total, peak) < 0 || fclose(out) != 0) {
        perror("cpu_time: result");
        return 125;
    }
    return last;
}
