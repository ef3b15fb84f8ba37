#!/bin/sh
# The guest's first process: the host's root, read-only, under a writable tmpfs, then the
# script named on the kernel command line (guest_script=...) as the new first process.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
while read -r module; do insmod "/modules/$module"; done </modules/order
script=$(tr ' ' '\n' </proc/cmdline | sed -n 's/^guest_script=//p')
mkdir -p /lower /rw
mount -t 9p -o trans=virtio,version=9p2000.L,ro,cache=loose,msize=262144 hostroot /lower
mount -t tmpfs -o mode=0755 tmpfs /rw
mkdir -p /rw/upper /rw/work
mount -t overlay -o lowerdir=/lower,upperdir=/rw/upper,workdir=/rw/work overlay /newroot
umount /proc /sys
mount --move /dev /newroot/dev
exec switch_root /newroot /bin/bash "$script"
