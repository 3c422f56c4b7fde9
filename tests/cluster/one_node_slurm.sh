# A Slurm cluster of one node on this machine, for the tests and the
# benchmark: munged, slurmctld and slurmd with a configuration, state and
# logs of their own under one folder, on free ports, ended by their process
# ids. Sourced; needs root and the slurm-wlm and munge packages.
#
#   slurm_missing             prints why a cluster cannot start here, or nothing
#   start_one_node_slurm DIR  starts it and exports SLURM_CONF; ends it on exit

slurm_missing() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "a one-node Slurm cluster is started as root (its daemons run as root here)"
    return
  fi
  local p
  for p in munged slurmctld slurmd sbatch squeue scontrol scancel sinfo; do
    if ! PATH="$PATH:/usr/sbin" command -v "$p" >/dev/null 2>&1; then
      echo "$p is not installed (scripts/setup installs slurm-wlm and munge)"
      return
    fi
  done
}

# A port nothing listens on.
free_port() {
  local p
  for p in $(seq "$1" $(($1 + 200))); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
      echo "$p"
      return
    fi
  done
  return 1
}

stop_one_node_slurm() {
  local dir=$1 f pid
  for f in "$dir/slurmd.pid" "$dir/slurmctld.pid" "$dir/munge/munged.pid"; do
    [ -f "$f" ] || continue
    pid=$(cat "$f")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$f"
  done
}

start_one_node_slurm() {
  # Absolute: the daemons read these paths from anywhere.
  local dir
  dir=$(mkdir -p "$1" && cd "$1" && pwd)
  export PATH="$PATH:/usr/sbin"
  stop_one_node_slurm "$dir"
  rm -rf "$dir/state" "$dir/spool" "$dir/munge"
  mkdir -p "$dir/state" "$dir/spool" "$dir/log" "$dir/munge"
  chmod 700 "$dir/munge"
  head -c 1024 /dev/urandom >"$dir/munge/munge.key"
  chmod 400 "$dir/munge/munge.key"
  munged --force --socket="$dir/munge/socket" --key-file="$dir/munge/munge.key" --log-file="$dir/log/munged.log" \
    --pid-file="$dir/munge/munged.pid" --seed-file="$dir/munge/seed"
  local node ctld_port node_port memory
  node=$(hostname -s)
  ctld_port=$(free_port 16817)
  node_port=$(free_port $((ctld_port + 1)))
  memory=$(awk '/MemTotal/ { print int($2 / 1024 * 0.8) }' /proc/meminfo)
  cat >"$dir/slurm.conf" <<CONF
ClusterName=mattelens-test
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$node_port
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge/socket
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
ReturnToService=2
MinJobAge=600
NodeName=$node NodeAddr=127.0.0.1 CPUs=$(nproc) RealMemory=$memory State=UNKNOWN
PartitionName=test Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
  export SLURM_CONF="$dir/slurm.conf"
  # shellcheck disable=SC2064
  trap "stop_one_node_slurm '$dir'" EXIT
  slurmctld -f "$SLURM_CONF"
  slurmd -f "$SLURM_CONF"
  for _ in $(seq 100); do
    [ "$(sinfo -h -o %T 2>/dev/null)" = idle ] && return 0
    sleep 0.2
  done
  echo "the one-node Slurm cluster did not come up; its logs:" >&2
  tail -n 20 "$dir"/log/*.log >&2
  return 1
}

# Waits until no task of job is queued or running, looking every SECONDS
# (0.1 when not given): sbatch --wait looks every few seconds.
wait_for_job() {
  local every=${2:-0.1}
  local end=$(($(date +%s) + 300))
  while [ "$(date +%s)" -lt "$end" ]; do
    [ -z "$(squeue -h -j "$1" 2>/dev/null)" ] && return 0
    sleep "$every"
  done
  echo "job $1 did not end in 5 minutes" >&2
  return 1
}
