# A Slurm of this machine alone, for the season's test and its figures; sourced by a POSIX sh
# script running as root:
#   . scripts/slurm/local_slurm.sh
#   local_slurm_start DIR || echo "cannot: $LOCAL_SLURM_WHY"   # exports SLURM_CONF
#   ... sbatch, squeue ...
#   local_slurm_stop                                           # in the script's EXIT trap
# munged runs with a key and a socket of its own, slurmctld and slurmd with a configuration
# of their own in DIR (free ports, state and spool in DIR, one node "zelnode" of 4 CPUs,
# process tracking without cgroups); each is ended by its own process id.
LOCAL_SLURM_PIDS=""
LOCAL_SLURM_WHY=""

# A TCP port that nothing listens on or talks from now (by /proc/net, which every Linux has).
local_slurm_free_port() {
  while :; do
    p=$(( 20000 + $(od -An -N2 -tu2 /dev/urandom | tr -d ' ') % 40000 ))
    hex="$(printf '%04X' "$p")"
    if ! cat /proc/net/tcp /proc/net/tcp6 2>/dev/null | awk '{print $2; print $3}' | grep -q ":$hex\$"; then
      echo "$p"
      return
    fi
  done
}

# Waits up to $1 seconds for the command after it to succeed.
local_slurm_wait() {
  limit=$(( $1 * 4 ))
  shift
  i=0
  while [ $i -lt "$limit" ]; do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.25
    i=$((i + 1))
  done
  return 1
}

# Whether the process runs (an ended child that is not yet waited for does not).
local_slurm_running() { [ -r "/proc/$1/stat" ] && ! grep -q '^[0-9]* (.*) Z' "/proc/$1/stat" 2>/dev/null; }

local_slurm_node_idle() { [ "$(timeout 5 sinfo -h -n zelnode -o %t 2>/dev/null)" = idle ]; }

local_slurm_start() {
  d="$1"
  PATH="$PATH:/usr/sbin:/sbin"
  export PATH
  if [ "$(id -u)" -ne 0 ]; then
    LOCAL_SLURM_WHY="not root (munged, slurmctld and slurmd are started as root)"
    return 1
  fi
  for c in munged slurmctld slurmd sbatch squeue scontrol scancel sinfo timeout od; do
    if ! command -v "$c" >/dev/null 2>&1; then
      LOCAL_SLURM_WHY="no $c (the packages slurm-wlm and munge, scripts/setup.sh)"
      return 1
    fi
  done
  mkdir -p "$d/state" "$d/spool"
  chmod 755 "$d"  # munged's socket wants the folders above it open to all
  dd if=/dev/urandom of="$d/munge.key" bs=1024 count=1 2>/dev/null
  chmod 400 "$d/munge.key"
  munged -F -f --socket="$d/munge.socket" --key-file="$d/munge.key" --log-file="$d/munged.log" \
    --pid-file="$d/munged.pid" --seed-file="$d/munged.seed" >"$d/munged.out" 2>&1 </dev/null &
  LOCAL_SLURM_PIDS="$!"
  if ! local_slurm_wait 10 test -S "$d/munge.socket"; then
    LOCAL_SLURM_WHY="munged did not start: $(tail -n 1 "$d/munged.out")"
    return 1
  fi
  host="$(uname -n | cut -d. -f1)"
  ctld_port="$(local_slurm_free_port)"
  slurmd_port="$(local_slurm_free_port)"
  while [ "$slurmd_port" = "$ctld_port" ]; do slurmd_port="$(local_slurm_free_port)"; done
  cat >"$d/slurm.conf" <<CONF
ClusterName=zelvarolocal
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$d/munge.socket
StateSaveLocation=$d/state
SlurmdSpoolDir=$d/spool
SlurmctldPidFile=$d/slurmctld.pid
SlurmdPidFile=$d/slurmd.pid
SlurmctldLogFile=$d/slurmctld.log
SlurmdLogFile=$d/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SwitchType=switch/none
MpiDefault=none
MailProg=/bin/true
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SlurmdParameters=config_overrides
ReturnToService=2
MinJobAge=3600
KillWait=5
NodeName=zelnode NodeHostname=$host NodeAddr=127.0.0.1 CPUs=4 State=UNKNOWN
PartitionName=season Nodes=zelnode Default=YES MaxTime=INFINITE State=UP
CONF
  # No job is put in a cgroup (process tracking by /proc, no task plugin), but slurmd starts its
  # cgroup plugin all the same, and its default looks at what is mounted on /sys/fs/cgroup (in a
  # chroot, often nothing, which stops slurmd). Version 1 is named, which needs no mount to start.
  echo "CgroupPlugin=cgroup/v1" >"$d/cgroup.conf"
  SLURM_CONF="$d/slurm.conf"
  export SLURM_CONF
  slurmctld -D -f "$SLURM_CONF" >"$d/slurmctld.out" 2>&1 </dev/null &
  LOCAL_SLURM_PIDS="$LOCAL_SLURM_PIDS $!"
  slurmd -D -N zelnode -f "$SLURM_CONF" >"$d/slurmd.out" 2>&1 </dev/null &
  LOCAL_SLURM_PIDS="$LOCAL_SLURM_PIDS $!"
  if ! local_slurm_wait 30 local_slurm_node_idle; then
    LOCAL_SLURM_WHY="slurmctld and slurmd did not bring the node up: $(tail -n 1 "$d/slurmctld.log" 2>/dev/null)"
    return 1
  fi
  LOCAL_SLURM_WHY="slurmctld on port $ctld_port, slurmd on $slurmd_port, one node of 4 CPUs"
  return 0
}

# Cancels the jobs still queued or running (a bounded wait), then ends the three daemons.
local_slurm_stop() {
  if [ -n "${SLURM_CONF:-}" ] && [ -n "$LOCAL_SLURM_PIDS" ]; then
    jobs_left="$(timeout 5 squeue -h -o %A 2>/dev/null | sort -u | tr '\n' ' ')"
    if [ -n "$jobs_left" ]; then
      # shellcheck disable=SC2086
      timeout 10 scancel $jobs_left 2>/dev/null
      local_slurm_wait 10 sh -c '[ -z "$(timeout 5 squeue -h -o %i 2>/dev/null)" ]'
    fi
  fi
  for pid in $LOCAL_SLURM_PIDS; do kill -TERM "$pid" 2>/dev/null; done
  for pid in $LOCAL_SLURM_PIDS; do
    i=0
    while local_slurm_running "$pid" && [ $i -lt 40 ]; do sleep 0.25; i=$((i + 1)); done
    local_slurm_running "$pid" && kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  LOCAL_SLURM_PIDS=""
}
